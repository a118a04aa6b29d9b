#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/Object.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class PWDrawing;
class PWXMapScale;
class VNQLExportOperation;

namespace pf {
class PrintInfo;
}

// The document's files: reads what a file the document opens holds (our package, a flat drawing
// file, an SVG file or a bitmap image) and makes the package a save writes. It knows the
// package's entries and their formats; the document decides what to do with what was read.
// The entry names and archive keys are the document's (RVCartavelDocument::kContentEntry...),
// as templates and other readers of packages name them too.
class RVCartavelDocumentPackage {
public:
    // What the auxiliary archive keeps: the map scale, the print info and the "Doc_info"
    // dictionary. Reading, a value of the wrong kind counts as missing (null or empty).
    struct Settings {
        pf::Ref<PWXMapScale> mapScale;
        pf::Ref<pf::PrintInfo> printInfo;
        QVariantMap documentInfo;
    };

    // What a file holds.
    struct Contents {
        pf::Ref<PWDrawing> drawing;
        // Our package's auxiliary archive; absent when it is missing or unreadable.
        std::optional<Settings> settings;
        // Our package's window state: absent without a window entry, empty when the entry is
        // not a usable window state.
        std::optional<QVariantMap> windowState;
        // Our package's export settings, when it has usable ones.
        pf::Ref<VNQLExportOperation> exportSettings;
    };

    // Writing --------------------------------------------------------------------------------------
    // What a save puts in the package besides what it makes from the drawing (its info, and with
    // a preview its thumbnail and PDF).
    struct PackageSource {
        pf::Ref<PWDrawing> drawing;
        // The drawing's archive, flat or XML.
        QByteArray drawingArchive;
        Settings settings;
        bool withPreview = false;
        QVariantMap windowState;
        pf::Ref<VNQLExportOperation> exportSettings;
    };
    // The package, made whole in memory: a failure writes nothing. No drawing archive is error
    // 102, an auxiliary archive that cannot be made error 101; an entry that cannot be written
    // as a property list is left out.
    static pf::FileWrapperRef packageWithSource(const PackageSource& source, pf::Error* error);

    // How a file of `type` is read from disk: a package's entries that opening never uses (its
    // previews) are left unread, an SVG file or a picture is no larger than its reader takes.
    static pf::FileWrapper::ReadingOptions readingOptions(const QString& type);

    // Reading --------------------------------------------------------------------------------------
    // The file as the document controller read it (kept by reference: it must outlive the
    // reader), the type it is opened as, and the folder it lies in (an SVG file's images are
    // found from there; empty for none).
    RVCartavelDocumentPackage(const pf::FileWrapper& wrapper, const QString& type, const QString& folder = {});

    // Our package folder (of the native or the map type), with its drawing or without.
    bool isPackage() const;
    // There is a drawing archive to decode: a package's content entry, or the file itself when
    // it is a flat drawing file. Other files, and a package without its drawing, have none.
    bool hasDrawingArchive() const { return m_hasArchive; }
    // The archive's bytes, the very data decodeDrawing decodes.
    QByteArray drawingArchive() const { return m_archive; }
    // Decodes the drawing archive, when there is one. Runs on any thread: it makes objects
    // nobody else sees yet. An exception the decoding raises passes to the caller.
    void decodeDrawing();
    // What the file holds, with the decoded drawing; main thread (the side entries make objects
    // of the main thread). False when it holds no drawing; the error then says why, or is left
    // alone for a file that is no drawing at all (a package without its drawing, an unreadable
    // picture): the caller's own error stands for it. A decoding the user cancelled is the
    // cancelled error, which needs no alert.
    bool read(Contents* contents, pf::Error* error) const;

private:
    bool readPackage(Contents* contents, pf::Error* error) const;
    bool readFlatDrawing(Contents* contents, pf::Error* error) const;
    bool readForeignFile(Contents* contents, pf::Error* error) const;
    static std::optional<Settings> readSettings(const pf::FileWrapper& entry);
    static QVariantMap readWindowState(const pf::FileWrapper& entry);
    static pf::Ref<VNQLExportOperation> readExportSettings(const pf::FileWrapper& entry);
    // The package's regular file of that name, or null.
    const pf::FileWrapper* packageEntry(const QString& name) const;

    const pf::FileWrapper& m_wrapper;
    QString m_type;
    QString m_folder;
    bool m_package = false;
    bool m_flatDrawing = false;
    bool m_hasArchive = false;
    QByteArray m_archive;
    // What decoding gave.
    pf::Ref<PWDrawing> m_drawing;
    pf::Error m_decodingError;
    bool m_decoded = false;
    bool m_cancelled = false;
};
