/*
 * Builds a document's file package for saving, and turns a package, a flat drawing file, an SVG
 * file or an image file back into document contents. packageWithSource writes everything into one
 * directory wrapper: the drawing archive, optional drawing info, an archived settings dictionary,
 * a quick-look folder, the window state and the export settings. Reading starts with
 * readingOptions, which limits what gets loaded. The constructor then classifies the wrapper and
 * picks up the archive bytes. For a package or flat drawing, decodeDrawing must run before read,
 * because read only reports what decoding left in the members. read dispatches to one of three
 * readers and fills the caller's Contents only on success.
 */
#include "app/RVCartavelDocumentPackage.h"

#include "app/PWXMapScale.h"
#include "app/RVCartavelDocument.h"
#include "app/VNQLExportOperation.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/archiving/PWUnarchivingHelper.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/ImageReader.h"
#include "platform/ui/PrintInfo.h"

#include <QCoreApplication>

namespace {

// The texts are the document's: they keep its translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVCartavelDocument", text);
}

// Builds an error in the document's own domain; with no info given, the error carries an empty
// user info.
pf::Error cartavelError(int code, const QVariantMap& info = {})
{
    return pf::Error(RVCartavelDocument::kErrorDomain, code, info);
}

// The drawing framework's error about undecodable drawing data, told in terms of the document:
// which file, and what in it is damaged. Its domain and code stay the framework's.
pf::Error damagedDocumentError(const QString& fileName, const QString& what, const pf::Error& cause)
{
    // The failure reason starts with the given text, followed by the reasons found along the cause
    // chain.
    QStringList details{what};
    // Walks the cause and each nested underlying error until a null one. Reasons that are empty or
    // already present are skipped. For example, "Damaged." with a cause reason "Data truncated."
    // whose underlying reason is also "Data truncated." yields "Damaged. Data truncated.".
    for (pf::Error error = cause; !error.isNull();
         error = error.userInfo().value(pf::NSUnderlyingErrorKey).value<pf::Error>()) {
        const QString reason = error.localizedFailureReason();
        if (!reason.isEmpty() && !details.contains(reason))
            details.append(reason);
    }
    // Starting from the cause's own info keeps any keys it carries; only the description, the
    // reason and the underlying error are replaced.
    QVariantMap info = cause.userInfo();
    info.insert(pf::NSLocalizedDescriptionKey, tr("The document \u201c%1\u201d could not be opened.").arg(fileName));
    info.insert(pf::NSLocalizedFailureReasonErrorKey, details.join(QLatin1Char(' ')));
    info.insert(pf::NSUnderlyingErrorKey, QVariant::fromValue(cause));
    return pf::Error(cause.domain(), cause.code(), info);
}

// Writes XML property lists. On failure it returns empty data, which every caller here tests
// instead of the error.
QByteArray serialisedPlist(const QVariant& value, pf::Error* error)
{
    return pf::PropertyList::data(value, pf::PropertyListFormat::XML, error);
}

} // namespace

// --- Writing ----------------------------------------------------------------------------------------

pf::FileWrapperRef RVCartavelDocumentPackage::packageWithSource(const PackageSource& source, pf::Error* error)
{
    // An empty archive is refused before anything is built, so no package exists without its
    // content entry.
    if (source.drawingArchive.isEmpty()) {
        pf::fail(error,
                 cartavelError(RVCartavelDocument::kErrorNoDrawingData,
                               {{pf::NSLocalizedDescriptionKey, tr("The document could not be saved.")},
                                {pf::NSLocalizedFailureReasonErrorKey, tr("It has no drawing to save.")}}));
        return nullptr;
    }
    pf::FileWrapperRef package = pf::FileWrapper::directory();
    package->addRegularFile(source.drawingArchive, RVCartavelDocument::kContentEntry);

    // Drawing info is optional. If serialisation fails, the empty result just leaves the entry
    // out, and the error is discarded.
    const QVariantMap drawingInfo = source.drawing->drawingInfo();
    if (!drawingInfo.isEmpty()) {
        const QByteArray info = serialisedPlist(drawingInfo, nullptr);
        if (!info.isEmpty())
            package->addRegularFile(info, RVCartavelDocument::kInfoEntry);
    }

    // Map scale and print info are stored only when set. Document info is always stored, even when
    // empty.
    QVariantMap root;
    if (source.settings.mapScale)
        root.insert(RVCartavelDocument::kMapScaleKey, pf::toVariant(source.settings.mapScale));
    if (source.settings.printInfo)
        root.insert(RVCartavelDocument::kPrintInfoKey, pf::toVariant(source.settings.printInfo));
    root.insert(RVCartavelDocument::kDocInfoKey, source.settings.documentInfo);
    pf::KeyedArchiver archiver;
    // The dictionary is archived under kRootKey, the same key readSettings decodes.
    archiver.encodePropertyListValue(root, pf::KeyedArchiver::kRootKey);
    pf::Error archiveError;
    const QByteArray auxiliary = archiver.encodedData(&archiveError);
    // Failing to archive the settings is the only failure after the archive check. It returns
    // nullptr rather than a package without settings, and passes the archiver's description on as
    // the localized description.
    if (auxiliary.isEmpty()) {
        pf::fail(error,
                 cartavelError(RVCartavelDocument::kErrorException,
                               {{pf::NSLocalizedDescriptionKey, archiveError.description()}}));
        return nullptr;
    }
    package->addRegularFile(auxiliary, RVCartavelDocument::kAuxiliaryEntry);

    // The quick-look folder is added even when no preview is requested, so it is then empty.
    pf::FileWrapperRef quickLook = pf::FileWrapper::directory();
    quickLook->setPreferredFilename(RVCartavelDocument::kQuickLookEntry);
    package->addFileWrapper(quickLook);
    // Without a preview, no picture of the drawing goes into the package.
    if (source.withPreview) {
        // The thumbnail and the PDF are each added only when non-empty, so either may be missing.
        const QByteArray thumbnail = source.drawing->thumbnailData();
        if (!thumbnail.isEmpty())
            quickLook->addRegularFile(thumbnail, RVCartavelDocument::kThumbnailEntry);
        const QByteArray preview = source.drawing->pdf();
        if (!preview.isEmpty())
            quickLook->addRegularFile(preview, RVCartavelDocument::kPreviewEntry);
    }

    // A window state that cannot be serialised is only logged; saving goes on without that entry.
    pf::Error plistError;
    const QByteArray window = serialisedPlist(source.windowState, &plistError);
    if (!window.isEmpty())
        package->addRegularFile(window, RVCartavelDocument::kWindowEntry);
    else
        RVLog(kFileEvent,
              QStringLiteral("state info could not be written because error=%1").arg(plistError.description()));
    // Export settings are written only when an export operation exists and its restorable state is
    // non-empty.
    if (source.exportSettings) {
        const QVariantMap state = source.exportSettings->restorableStateInfo();
        if (!state.isEmpty()) {
            pf::Error exportError;
            const QByteArray settings = serialisedPlist(state, &exportError);
            if (!settings.isEmpty())
                package->addRegularFile(settings, RVCartavelDocument::kExportSettingsEntry);
            else
                RVLog(kFileEvent,
                      QStringLiteral("export settings could not be written because error=%1")
                          .arg(exportError.description()));
        }
    }
    return package;
}

// --- Reading ----------------------------------------------------------------------------------------

pf::FileWrapper::ReadingOptions RVCartavelDocumentPackage::readingOptions(const QString& type)
{
    // Types not matched below get the default options unchanged.
    pf::FileWrapper::ReadingOptions options;
    if (RVCartavelDocument::isPackageType(type)) {
        // Packages load only these four entries; the info entry and the quick-look folder written
        // above are not among them.
        options.readsEntry = [](const QString& name) {
            return name == RVCartavelDocument::kContentEntry || name == RVCartavelDocument::kAuxiliaryEntry
                || name == RVCartavelDocument::kWindowEntry || name == RVCartavelDocument::kExportSettingsEntry;
        };
    } else if (type == RVCartavelDocument::kSVGType) {
        // SVG and image files are capped at the byte limits of their readers.
        options.maxFileBytes = PWSVGDocumentReader::kMaxDataBytes;
    } else if (type == RVCartavelDocument::kImageType) {
        options.maxFileBytes = pf::ImageReader::kDecodeLimitBytes;
    }
    return options;
}

RVCartavelDocumentPackage::RVCartavelDocumentPackage(const pf::FileWrapper& wrapper, const QString& type,
                                                     const QString& folder)
    : m_wrapper(wrapper), m_type(type), m_folder(folder)
{
    // A package type stored as a single regular file is not a package but a flat drawing, and is
    // read as a plain drawing archive.
    const bool packageType = RVCartavelDocument::isPackageType(type);
    m_package = packageType && wrapper.isDirectory();
    m_flatDrawing = wrapper.isRegularFile() && (packageType || type == kPWDrawingDocumentType);
    // Packages take the archive from their content entry, flat drawings from the whole file. A
    // package without a regular content entry leaves m_hasArchive false, so decodeDrawing does
    // nothing and readPackage fails without an error.
    if (const pf::FileWrapper* content = m_package ? packageEntry(RVCartavelDocument::kContentEntry) : nullptr) {
        m_hasArchive = true;
        m_archive = content->regularFileContents();
    } else if (m_flatDrawing) {
        m_hasArchive = true;
        m_archive = wrapper.regularFileContents();
    }
}

bool RVCartavelDocumentPackage::isPackage() const
{
    return m_package;
}

// Entries that are directories, such as the quick-look folder, are treated as absent.
const pf::FileWrapper* RVCartavelDocumentPackage::packageEntry(const QString& name) const
{
    const pf::FileWrapperRef entry = m_wrapper.fileWrappers().value(name);
    return entry && entry->isRegularFile() ? entry.get() : nullptr;
}

void RVCartavelDocumentPackage::decodeDrawing()
{
    // Without archive bytes nothing is decoded and m_decoded stays false.
    if (!m_hasArchive)
        return;
    auto helper = PWUnarchivingHelper::makeHelperForRead();
    // The decoding error is kept so that read can report it later.
    m_drawing = PWDrawingArchiving::drawingWithData(m_archive, helper, &m_decodingError);
    m_decoded = true;
    // Recording the helper's cancel state lets readPackage tell a user cancel apart from damage.
    m_cancelled = helper->isCancelled();
}

bool RVCartavelDocumentPackage::read(Contents* contents, pf::Error* error) const
{
    // Reading into a local value leaves the caller's contents untouched on failure; contents may
    // be null when only success matters.
    Contents read;
    bool ok = false;
    if (m_package)
        ok = readPackage(&read, error);
    else if (m_flatDrawing)
        ok = readFlatDrawing(&read, error);
    else
        ok = readForeignFile(&read, error);
    if (ok && contents)
        *contents = std::move(read);
    return ok;
}

bool RVCartavelDocumentPackage::readPackage(Contents* contents, pf::Error* error) const
{
    // A package without its drawing is no document of ours; nothing to say beyond that.
    if (!m_decoded)
        return false;
    // Decoding ran but produced no drawing, either because it was cancelled or because the data
    // was damaged.
    if (!m_drawing) {
        // A cancel the user asked for is not an error to show.
        pf::fail(error,
                 m_cancelled
                     ? pf::Error(pf::kPFFoundationErrorDomain, pf::kErrorCancelled, {})
                     : damagedDocumentError(m_wrapper.filename(), tr("The drawing inside the document is damaged."),
                                            m_decodingError));
        return false;
    }
    contents->drawing = m_drawing;
    // Each extra entry is optional. A missing or unreadable one leaves its field at its default
    // and never fails the read.
    if (const pf::FileWrapper* auxiliary = packageEntry(RVCartavelDocument::kAuxiliaryEntry))
        contents->settings = readSettings(*auxiliary);
    if (const pf::FileWrapper* window = packageEntry(RVCartavelDocument::kWindowEntry))
        contents->windowState = readWindowState(*window);
    if (const pf::FileWrapper* settings = packageEntry(RVCartavelDocument::kExportSettingsEntry))
        contents->exportSettings = readExportSettings(*settings);
    return true;
}

bool RVCartavelDocumentPackage::readFlatDrawing(Contents* contents, pf::Error* error) const
{
    // The mismatch is only logged; the file is still decoded as a drawing.
    if (RVCartavelDocument::isPackageType(m_type))
        RVLog(kFileEvent,
              QStringLiteral("unexpected flat file (%1) with typeName '%2' - will attempt to read as a .drawing")
                  .arg(m_wrapper.filename(), m_type));
    // A null drawing, whether decoding failed or never happened, is reported as damage using
    // whatever decoding error was kept.
    if (!m_drawing) {
        pf::fail(
            error,
            damagedDocumentError(m_wrapper.filename(), tr("It is not a drawing, or it is damaged."), m_decodingError));
        return false;
    }
    contents->drawing = m_drawing;
    return true;
}

bool RVCartavelDocumentPackage::readForeignFile(Contents* contents, pf::Error* error) const
{
    // A directory of a foreign type fails without setting any error.
    if (!m_wrapper.isRegularFile())
        return false;
    // The file name without extension names the SVG's layer and the image drawing.
    const QString name = m_wrapper.filenameWithoutExtension();
    pf::Ref<PWDrawing> drawing;
    if (m_type == RVCartavelDocument::kSVGType) {
        pf::Error refused;
        drawing = PWSVGImporter::drawingWithSVGData(m_wrapper.regularFileContents(), m_folder, &refused);
        // The user is told which file and why the importer refused it (malformed, too complex).
        if (!drawing)
            return pf::fail(error, damagedDocumentError(m_wrapper.filename(), refused.localizedDescription(), refused));
        // Renaming happens only when a name exists and the drawing has an active object drawing
        // layer.
        if (!name.isEmpty())
            if (pf::Ref<PWLayer> layer = drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()))
                layer->setLayerName(name);
    } else if (m_type == RVCartavelDocument::kImageType) {
        pf::Error refused;
        drawing = PWDrawing::drawingWithImageData(m_wrapper.regularFileContents(), name, &refused);
        // Too large, too complex or damaged: the user is told which.
        if (!drawing)
            return pf::fail(error, damagedDocumentError(m_wrapper.filename(), refused.localizedDescription(), refused));
    } else {
        // Types other than SVG and image fail without setting any error.
        return false;
    }
    contents->drawing = drawing;
    return true;
}

std::optional<RVCartavelDocumentPackage::Settings> RVCartavelDocumentPackage::readSettings(const pf::FileWrapper& entry)
{
    pf::Error error;
    // An unreadable archive is logged, and nullopt tells the reader to keep the default settings.
    pf::KeyedUnarchiver unarchiver(entry.regularFileContents(), &error);
    if (!unarchiver.isValid()) {
        RVLog(kFileEvent, QStringLiteral("auxiliary info could not be read, error = %1").arg(error.description()));
        return std::nullopt;
    }
    const QVariant rootValue = unarchiver.decodePropertyListValue(pf::KeyedArchiver::kRootKey);
    // Decoding finishes after the single root value has been read.
    unarchiver.finishDecoding();
    if (rootValue.typeId() != QMetaType::QVariantMap) {
        RVLog(kFileEvent, "auxiliary info holds no dictionary; using the default settings");
        return std::nullopt;
    }
    const QVariantMap root = rootValue.toMap();
    const QVariant documentInfo = root.value(RVCartavelDocument::kDocInfoKey);
    // Document info that is not a dictionary is replaced by an empty one, so callers always get a
    // map.
    return Settings{pf::fromVariant<pf::Ref<PWXMapScale>>(root.value(RVCartavelDocument::kMapScaleKey)),
                    pf::fromVariant<pf::Ref<pf::PrintInfo>>(root.value(RVCartavelDocument::kPrintInfoKey)),
                    documentInfo.typeId() == QMetaType::QVariantMap ? documentInfo.toMap() : QVariantMap()};
}

QVariantMap RVCartavelDocumentPackage::readWindowState(const pf::FileWrapper& entry)
{
    pf::Error error;
    // The detected format is ignored; the error is used only for the log message.
    const QVariant state = pf::PropertyList::value(entry.regularFileContents(), nullptr, &error);
    // isValidWindowState decides what is accepted. Anything else yields an empty map, and it is
    // logged unless it is an empty dictionary.
    if (RVCartavelDocument::isValidWindowState(state))
        return state.toMap();
    // An empty state is what a window without sidebars writes: nothing to restore, no fault.
    if (state.typeId() != QMetaType::QVariantMap || !state.toMap().isEmpty())
        RVLog(kFileEvent,
              QStringLiteral("window restoration state could not be read, error = %1").arg(error.description()));
    return {};
}

pf::Ref<VNQLExportOperation> RVCartavelDocumentPackage::readExportSettings(const pf::FileWrapper& entry)
{
    // No error is collected here; data that is not a dictionary silently yields no export
    // operation.
    const QVariant state = pf::PropertyList::value(entry.regularFileContents());
    if (state.typeId() != QMetaType::QVariantMap)
        return nullptr;
    return VNQLExportOperation::exportOperationWithRestorableStateInfo(state.toMap());
}
