#pragma once

#include <QByteArray>

namespace pf {

// The drawing operations the first page of a PDF asks for, counted from its objects without
// drawing it. Poppler can be stopped between the operators of a page but not inside form
// objects nested in form objects, so a few kilobytes of forms that each draw the next one eight
// times, twelve deep, would draw for hours. Here each operator counts once, and a form (or a
// tiling pattern, a soft mask, a Type 3 font's glyphs) counts all its own operations each time
// it is drawn: each is counted once and its count reused, so counting costs time in proportion
// to the file. Annotations' appearances count too.
//
// Only what PDF files commonly hold is read: objects in the file and in object streams, and
// streams stored plainly or deflated. A page this reader cannot follow (encrypted, or a content
// stream in another encoding) counts as unknown.
class PdfPageWork {
public:
    // The operations the first page draws, or -1 when they pass `limit` or cannot be counted.
    // No more than `maxInflatedBytes` are inflated from the file's streams in all.
    static qint64 operationsOfFirstPage(const QByteArray& pdf, qint64 limit,
                                        qint64 maxInflatedBytes = qint64(64) * 1024 * 1024);
};

} // namespace pf
