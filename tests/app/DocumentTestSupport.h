/*
 * Shared helpers for the document system tests: a document controller made once with the program's
 * document types registered, and synchronous wrappers that start asynchronous new, save and open
 * calls, then run the event loop through waitUntil until their completion handlers fire.
 * packageFiles reads a saved package into a map from relative path to bytes, so two saves can be
 * compared byte for byte.
 */
#pragma once

#include "app/RVCartavelDocument.h"
#include "platform/ui/DocumentController.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::test {

// The document controller of the system tests: made once, with the program's document types.
inline pf::DocumentController& documentController()
{
    // As a function-local static, the lambda runs once per process. If a shared controller already
    // exists it is reused and made stays null; otherwise one is made and held here so it outlives
    // every test. Either way the document types are registered exactly once.
    static const pf::Ref<pf::DocumentController> controller = [] {
        pf::DocumentController* existing = pf::DocumentController::sharedIfMade();
        pf::Ref<pf::DocumentController> made;
        if (!existing) {
            made = std::make_shared<pf::DocumentController>();
            existing = made.get();
        }
        RVCartavelDocument::registerDocumentTypes(*existing);
        return made;
    }();
    // Returns the shared controller, whichever of the two cases supplied it.
    return *pf::DocumentController::shared();
}

inline pf::Ref<RVCartavelDocument> newDocument()
{
    pf::Error error;
    auto document = std::dynamic_pointer_cast<RVCartavelDocument>(
        documentController().makeUntitledDocumentOfType(RVCartavelDocument::kNativeType, &error));
    // A null result fails the test with the controller's error text but is still returned, so
    // callers assert on it themselves.
    EXPECT_TRUE(document) << qPrintable(error.description());
    return document;
}

// Saves through the document architecture and waits for the write to end.
inline bool saveDocument(RVCartavelDocument& document, const QString& path, pf::Error* error = nullptr,
                         pf::SaveOperation operation = pf::SaveOperation::SaveAs)
{
    // The handler sets these through references, and waitUntil runs the event loop until done is
    // set or 20 seconds pass; on a timeout ok stays false.
    bool done = false;
    bool ok = false;
    document.saveToURL(QUrl::fromLocalFile(path), RVCartavelDocument::kNativeType, operation,
                       [&](bool saved, const pf::Error& failure) {
                           ok = saved;
                           if (error)
                               *error = failure;
                           done = true;
                       });
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
    return ok;
}

// Opens through the document controller (reading on a worker thread) and waits.
inline pf::Ref<RVCartavelDocument> openDocument(const QString& path, pf::Error* error = nullptr)
{
    bool done = false;
    pf::Ref<pf::Document> opened;
    documentController().openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), false, [&](const pf::Ref<pf::Document>& document, bool, const pf::Error& failure) {
            opened = document;
            if (error)
                *error = failure;
            done = true;
        });
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
    // A document of any other class casts to null, as does a failed open.
    return std::dynamic_pointer_cast<RVCartavelDocument>(opened);
}

inline void closeDocument(const pf::Ref<RVCartavelDocument>& document)
{
    if (document)
        document->close();
}

// Every file of the package by its path inside, with its bytes.
inline QMap<QString, QByteArray> packageFiles(const QString& path)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included and subfolders walked, so every file in the package is read; keys
    // are relative to the package, so a file at package/sub/a gets the key "sub/a".
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(path).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

} // namespace quillory::test
