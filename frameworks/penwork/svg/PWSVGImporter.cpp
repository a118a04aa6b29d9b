/*
 * Turns SVG bytes, or an SVG file, into a drawing in two steps: PWSVGDocumentReader::read parses
 * the data into an element tree, then a PWSVGDrawingBuilder takes ownership of that tree and
 * builds the drawing from it. A base folder set on the builder lets pictures linked by a relative
 * path be found. Parse and build failures reach the caller through `error`, filled by the reader
 * or the builder. Only a file that is missing or cannot be read is wrapped here as
 * kPWSVGErrorUnreadableFile.
 */
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "platform/foundation/OutsideFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

pf::Ref<PWDrawing> PWSVGImporter::drawingWithSVGData(const QByteArray& data, pf::Error* error)
{
    // An empty base folder makes the overload below skip setBaseFolder.
    return drawingWithSVGData(data, QString(), error);
}

pf::Ref<PWDrawing> PWSVGImporter::drawingWithSVGData(const QByteArray& data, const QString& baseFolder,
                                                     pf::Error* error)
{
    std::unique_ptr<PWSVGElement> root = PWSVGDocumentReader::read(data, error);
    // `error` has already been filled by the reader, so nothing is added here.
    if (!root)
        return nullptr;
    PWSVGDrawingBuilder builder(std::move(root));
    if (!baseFolder.isEmpty())
        builder.setBaseFolder(baseFolder);
    return builder.build(error);
}

pf::Ref<PWDrawing> PWSVGImporter::drawingWithContentsOfSVGFile(const QString& path, pf::Error* error)
{
    // Keeps the file-level reason as the underlying error, and the file's name in the message the
    // user sees.
    auto unreadable = [&](const QString& reason) {
        pf::Error underlying = pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorFileRead, reason);
        QVariantMap info{{pf::NSLocalizedDescriptionKey,
                          QCoreApplication::translate("PWSVGImporter", "The SVG file \"%1\" could not be read.")
                              .arg(QFileInfo(path).fileName())},
                         {pf::NSLocalizedFailureReasonErrorKey, reason},
                         {pf::NSFilePathErrorKey, path},
                         {pf::NSUnderlyingErrorKey, QVariant::fromValue(underlying)}};
        pf::fail(error, pf::Error(kPWSVGErrorDomain, kPWSVGErrorUnreadableFile, info));
        return pf::Ref<PWDrawing>();
    };
    const QFileInfo info(path);
    // Checked first, so a missing file gets its own reason instead of the reader's.
    if (!info.exists())
        return unreadable(QCoreApplication::translate("PWSVGImporter", "There is no file at this place."));
    pf::Error readError;
    // The read stops at the reader's own kMaxDataBytes bound; a null result is the failure signal,
    // and readError holds its reason.
    QByteArray data = pf::OutsideFile::read(path, PWSVGDocumentReader::kMaxDataBytes, &readError);
    if (data.isNull())
        return unreadable(readError.localizedFailureReason());
    std::unique_ptr<PWSVGElement> root = PWSVGDocumentReader::read(data, error);
    // The file's text is all in the parsed document now: it is let go before the drawing is
    // made, so that the two are not held at once.
    data = QByteArray();
    if (!root)
        return nullptr;
    PWSVGDrawingBuilder builder(std::move(root));
    // Pictures the file links to by a relative path are found from its folder.
    builder.setBaseFolder(info.absolutePath());
    return builder.build(error);
}
